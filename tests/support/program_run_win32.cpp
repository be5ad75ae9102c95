// Starting the program on Windows: CreateProcessW, pipes for both streams,
// the command line quoted the way the program's C runtime splits it. Under
// Wine the tests themselves run in the emulator, so the program they start
// runs there too.

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <winioctl.h>

#include <cstdio>
#include <stdexcept>
#include <thread>

#include "program_run.h"

#ifndef TOLVANE_PATH
#error "TOLVANE_PATH names the built program"
#endif

namespace support {
namespace {

std::wstring wide(const std::string& text) {
  if (text.empty()) {
    return {};
  }
  const int length =
      ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
  return out;
}

// One argument after the first as CommandLineToArgvW and the C runtime read
// it back: quoted when it holds blanks or quotes or is empty, a quote
// escaped with a backslash, and the backslashes before a quote doubled.
void appendQuoted(std::wstring& line, const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

// Argument 0 is read up to the first blank, or between quotes, with no
// escapes at all: it can hold no quote.
std::wstring commandLine(const std::vector<std::string>& argv) {
  std::wstring line;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    const std::wstring argument = wide(argv[i]);
    if (i > 0) {
      line += L' ';
      appendQuoted(line, argument);
    } else if (argument.find(L'"') != std::wstring::npos) {
      throw std::invalid_argument("argument 0 cannot hold a quote on Windows");
    } else if (argument.empty() || argument.find_first_of(L" \t") != std::wstring::npos) {
      line += L'"' + argument + L'"';
    } else {
      line += argument;
    }
  }
  return line;
}

// The child's environment: the caller's, without FE (in any case), with FE
// as asked; a block of NUL-ended entries ending in one more NUL.
std::wstring childEnvironment(const std::optional<std::string>& fe) {
  std::wstring block;
  wchar_t* const strings = ::GetEnvironmentStringsW();
  for (const wchar_t* entry = strings; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    const std::wstring_view text(entry);
    const bool isFe = text.size() >= 3 && (text[0] == L'F' || text[0] == L'f') &&
                      (text[1] == L'E' || text[1] == L'e') && text[2] == L'=';
    if (!isFe) {
      block.append(text);
      block += L'\0';
    }
  }
  ::FreeEnvironmentStringsW(strings);
  if (fe) {
    block += L"FE=" + wide(*fe);
    block += L'\0';
  }
  block += L'\0';
  return block;
}

class Handle {
 public:
  explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
  ~Handle() { reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  HANDLE get() const { return handle_; }
  void reset(HANDLE handle = nullptr) {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) {
      ::CloseHandle(handle_);
    }
    handle_ = handle;
  }

 private:
  HANDLE handle_;
};

// A pipe whose writing end the child inherits.
void makePipe(Handle& reading, Handle& writing) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE r = nullptr;
  HANDLE w = nullptr;
  if (!::CreatePipe(&r, &w, &inherited, 0)) {
    throw std::runtime_error("CreatePipe failed");
  }
  ::SetHandleInformation(r, HANDLE_FLAG_INHERIT, 0);
  reading.reset(r);
  writing.reset(w);
}

void drain(HANDLE pipe, std::string& into) {
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    into.append(buffer, got);
  }
}

void* kernelFunction(const char* name) {
  void* const address =
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), name));
  if (address == nullptr) {
    throw std::invalid_argument(std::string("no kernel32 function ") + name);
  }
  return address;
}

void patch(HANDLE process, void* at, BYTE byte) {
  if (!::WriteProcessMemory(process, at, &byte, 1, nullptr) ||
      !::FlushInstructionCache(process, at, 1)) {
    throw std::runtime_error("cannot set a breakpoint in the program");
  }
}

// Runs the started program as its debugger until it ends: a breakpoint at
// the first instruction of `interruption.at`, and once it is hit, Ctrl-C in
// a thread started at kernel32's CtrlRoutine, which is how the console gives
// a program its events. The thread that hit it stays held; to `resume` it,
// the handler is first given time enough to take over. Exceptions of the
// program's own (its C++ exceptions among them) go back to it. Returns the
// exit status.
DWORD debugUntilExit(HANDLE process, const Interruption& interruption) {
  void* const target = kernelFunction(interruption.at.c_str());
  const auto ctrlRoutine = reinterpret_cast<LPTHREAD_START_ROUTINE>(kernelFunction("CtrlRoutine"));
  constexpr ULONGLONG kHandlerTime = 300;  // milliseconds
  BYTE savedByte = 0;
  bool armed = false;
  bool fired = false;
  Handle held;
  ULONGLONG resumeAt = 0;
  for (;;) {
    DEBUG_EVENT event{};
    if (!::WaitForDebugEvent(&event, resumeAt != 0 ? 20 : INFINITE)) {
      if (resumeAt != 0 && ::GetTickCount64() >= resumeAt) {
        ::ResumeThread(held.get());
        resumeAt = 0;
      }
      continue;
    }
    DWORD next = DBG_CONTINUE;
    if (event.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT) {
      Handle file(event.u.CreateProcessInfo.hFile);
    } else if (event.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT) {
      Handle file(event.u.LoadDll.hFile);
    } else if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) {
      ::ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
      return event.u.ExitProcess.dwExitCode;
    } else if (event.dwDebugEventCode == EXCEPTION_DEBUG_EVENT) {
      const EXCEPTION_RECORD& record = event.u.Exception.ExceptionRecord;
      if (record.ExceptionCode != EXCEPTION_BREAKPOINT) {
        next = DBG_EXCEPTION_NOT_HANDLED;
      } else if (!armed) {
        // The loader's own breakpoint: every DLL the program links is mapped.
        if (!::ReadProcessMemory(process, target, &savedByte, 1, nullptr)) {
          throw std::runtime_error("cannot read the program's code");
        }
        patch(process, target, 0xCC);
        armed = true;
      } else if (record.ExceptionAddress == target && !fired) {
        fired = true;
        patch(process, target, savedByte);
        held.reset(::OpenThread(THREAD_GET_CONTEXT | THREAD_SET_CONTEXT | THREAD_SUSPEND_RESUME,
                                FALSE, event.dwThreadId));
        CONTEXT context{};
        context.ContextFlags = CONTEXT_CONTROL;
        ::GetThreadContext(held.get(), &context);
        context.Rip = reinterpret_cast<DWORD64>(target);
        ::SetThreadContext(held.get(), &context);
        ::SuspendThread(held.get());
        const DWORD ctrlEvent = interruption.ctrlBreak ? CTRL_BREAK_EVENT : CTRL_C_EVENT;
        const Handle handler(::CreateRemoteThread(process, nullptr, 0, ctrlRoutine,
                                                  reinterpret_cast<void*>(ctrlEvent), 0, nullptr));
        if (handler.get() == nullptr) {
          throw std::runtime_error("cannot deliver Ctrl-C to the program");
        }
        if (interruption.resume) {
          resumeAt = ::GetTickCount64() + kHandlerTime;
        }
      }
    }
    ::ContinueDebugEvent(event.dwProcessId, event.dwThreadId, next);
  }
}

}  // namespace

bool windowsHost() {
  return true;
}

std::optional<std::string> whyNoTrace() {
  return "Windows has no strace";
}

void giveToUnprivilegedUser(const std::filesystem::path&) {
  throw std::logic_error("Windows files have no owner to hand over here");
}

bool extendSparse(const std::filesystem::path& path, std::uint64_t length) {
  const Handle file(::CreateFileW(path.wstring().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    return false;
  }
  // Without this NTFS allocates the whole length; a host that knows no
  // sparse files (or says so, as Wine may) makes its holes its own way.
  DWORD returned = 0;
  ::DeviceIoControl(file.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(length);
  return ::SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file.get());
}

HeldOpen::HeldOpen(const std::filesystem::path& path, Sharing sharing)
    : handle_(reinterpret_cast<std::intptr_t>(::CreateFileW(path.wstring().c_str(), GENERIC_READ,
                                                            sharing, nullptr, OPEN_EXISTING,
                                                            FILE_ATTRIBUTE_NORMAL, nullptr))) {
  if (reinterpret_cast<HANDLE>(handle_) == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot open " + path.string());
  }
}

HeldOpen::~HeldOpen() {
  ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

void prepareTestProcess() {
  // GoogleTest's list of cases is read by CMake line by line: no CR LF.
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
}

Outcome runTolvane(const Invocation& invocation) {
  if (invocation.fileSizeLimit || invocation.umask) {
    throw std::logic_error("file-size limits and umasks are POSIX only");
  }
  const std::wstring program =
      std::filesystem::absolute(invocation.program.empty() ? TOLVANE_PATH : invocation.program)
          .wstring();
  std::wstring line = commandLine(invocation.argv);
  std::wstring environment = childEnvironment(invocation.fe);
  const std::wstring cwd = invocation.cwd.wstring();

  Handle outRead, outWrite, errRead, errWrite;
  makePipe(outRead, outWrite);
  makePipe(errRead, errWrite);
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const Handle input(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherited, OPEN_EXISTING, 0, nullptr));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.get();
  startup.hStdOutput = outWrite.get();
  startup.hStdError = errWrite.get();
  PROCESS_INFORMATION started{};
  const DWORD flags =
      CREATE_UNICODE_ENVIRONMENT | (invocation.interrupt ? DEBUG_ONLY_THIS_PROCESS : 0);
  if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                        environment.data(), cwd.empty() ? nullptr : cwd.c_str(), &startup,
                        &started)) {
    throw std::runtime_error("CreateProcessW failed: " + std::to_string(::GetLastError()));
  }
  const Handle process(started.hProcess);
  const Handle thread(started.hThread);
  outWrite.reset();
  errWrite.reset();

  Outcome outcome;
  std::thread outReader([&] { drain(outRead.get(), outcome.out); });
  std::thread errReader([&] { drain(errRead.get(), outcome.err); });
  DWORD status = 0;
  if (invocation.interrupt) {
    status = debugUntilExit(process.get(), *invocation.interrupt);
  }
  outReader.join();
  errReader.join();
  ::WaitForSingleObject(process.get(), INFINITE);
  if (!invocation.interrupt && !::GetExitCodeProcess(process.get(), &status)) {
    throw std::runtime_error("GetExitCodeProcess failed");
  }
  outcome.status = static_cast<int>(status);
  return outcome;
}

}  // namespace support
