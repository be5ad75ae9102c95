/*
 * Gives each mailer its printable name and defines the model's special members.
 */
#include "fastecho/config_image.h"

#include "fastecho/revision5.h"
#include "fastecho/revision6.h"

namespace tolvane {

std::string_view mailerName(Mailer mailer) {
  switch (mailer) {
    case Mailer::FrontDoor:
      return "FrontDoor";
    case Mailer::InterMail:
      return "InterMail";
    case Mailer::DBridge:
      return "D'Bridge";
    case Mailer::BinkleyTerm:
      return "BinkleyTerm";
    case Mailer::PortalOfPower:
      return "Portal of Power";
    case Mailer::McMail:
      return "McMail";
  }
  return {};
}

// Defaulted here because destroying a unique_ptr needs its complete type, and config_image.h only
// forward-declares the two file structs that the revision headers define.
ConfigImage::ConfigImage() = default;
ConfigImage::~ConfigImage() = default;
ConfigImage::ConfigImage(ConfigImage&&) noexcept = default;
ConfigImage& ConfigImage::operator=(ConfigImage&&) noexcept = default;

}  // namespace tolvane
