#!/usr/bin/env bash
# timesquiz.exe starts on Windows 7 SP1: its header asks for Windows 7, and it imports nothing
# that Windows 7 lacks; and it is built for the architecture its download names.
# Usage: windows_exe_test.sh OBJDUMP ARCH EXE, where ARCH is win64 or win32.
set -euo pipefail
objdump=$1 arch=$2 exe=$3

fail() {
  echo "windows exe test: $*" >&2
  exit 1
}

case $arch in
win64) format=pei-x86-64 ;;
win32) format=pei-i386 ;;
*) fail "no architecture $arch" ;;
esac
[[ $("$objdump" -f "$exe") == *"file format $format"* ]] || fail "$exe is not $format"

# Windows checks the subsystem's version before it loads anything, and refuses a program that
# asks for a later Windows than itself.
headers=$("$objdump" -p "$exe")
versions=$(grep -E '^(Major|Minor)(Subsystem|OSystem)Version' <<<"$headers" | tr -s ' \t' ' ')
[[ $versions == "MajorOSystemVersion 6
MinorOSystemVersion 1
MajorSubsystemVersion 6
MinorSubsystemVersion 1" ]] ||
  fail "$exe does not ask for Windows 7 (6.1):"$'\n'"$versions"

# What Windows 7 SP1 has of what the game imports: each function of the C runtime and the
# system that a build of the game has imported, 64-bit and 32-bit, looked up in Microsoft's
# documentation (Windows Vista or older); a DLL or function not listed makes the loader refuse
# the game there. An import new to the list is checked the same way before it joins it, as
# WaitOnAddress (Windows 8), which the game looks up while it runs instead, never would.
windows7=$(tr -s ' \n' '\n' <<'EOF_IMPORTS'
KERNEL32.dll:AcquireSRWLockExclusive KERNEL32.dll:AddVectoredExceptionHandler
KERNEL32.dll:CloseHandle KERNEL32.dll:CreateEventA KERNEL32.dll:CreateSemaphoreA
KERNEL32.dll:CreateThread KERNEL32.dll:DeleteCriticalSection KERNEL32.dll:DuplicateHandle
KERNEL32.dll:EnterCriticalSection KERNEL32.dll:FileTimeToSystemTime KERNEL32.dll:FreeLibrary
KERNEL32.dll:GetConsoleMode KERNEL32.dll:GetCurrentProcess KERNEL32.dll:GetCurrentProcessId
KERNEL32.dll:GetCurrentThread KERNEL32.dll:GetCurrentThreadId KERNEL32.dll:GetHandleInformation
KERNEL32.dll:GetLastError KERNEL32.dll:GetModuleHandleA KERNEL32.dll:GetModuleHandleW
KERNEL32.dll:GetProcAddress KERNEL32.dll:GetProcessAffinityMask KERNEL32.dll:GetProcessTimes
KERNEL32.dll:GetStartupInfoA KERNEL32.dll:GetStdHandle KERNEL32.dll:GetSystemTimeAdjustment
KERNEL32.dll:GetSystemTimeAsFileTime KERNEL32.dll:GetThreadContext KERNEL32.dll:GetThreadPriority
KERNEL32.dll:GetThreadTimes KERNEL32.dll:GetTickCount64 KERNEL32.dll:InitializeCriticalSection
KERNEL32.dll:IsDBCSLeadByteEx KERNEL32.dll:IsDebuggerPresent KERNEL32.dll:LeaveCriticalSection
KERNEL32.dll:LoadLibraryA KERNEL32.dll:LoadLibraryW KERNEL32.dll:MultiByteToWideChar
KERNEL32.dll:OpenProcess KERNEL32.dll:OutputDebugStringA KERNEL32.dll:QueryPerformanceCounter
KERNEL32.dll:QueryPerformanceFrequency KERNEL32.dll:RaiseException KERNEL32.dll:ReadConsoleW
KERNEL32.dll:ReadFile KERNEL32.dll:ReleaseSRWLockExclusive KERNEL32.dll:ReleaseSemaphore
KERNEL32.dll:RemoveVectoredExceptionHandler KERNEL32.dll:ResetEvent KERNEL32.dll:ResumeThread
KERNEL32.dll:RtlCaptureContext KERNEL32.dll:RtlLookupFunctionEntry KERNEL32.dll:RtlUnwindEx
KERNEL32.dll:RtlVirtualUnwind KERNEL32.dll:SetConsoleCtrlHandler KERNEL32.dll:SetConsoleMode
KERNEL32.dll:SetEvent KERNEL32.dll:SetLastError KERNEL32.dll:SetProcessAffinityMask
KERNEL32.dll:SetSystemTime KERNEL32.dll:SetThreadContext KERNEL32.dll:SetThreadPriority
KERNEL32.dll:SetUnhandledExceptionFilter KERNEL32.dll:Sleep KERNEL32.dll:SleepConditionVariableSRW
KERNEL32.dll:SuspendThread KERNEL32.dll:TerminateProcess KERNEL32.dll:TlsAlloc
KERNEL32.dll:TlsGetValue KERNEL32.dll:TlsSetValue KERNEL32.dll:TryEnterCriticalSection
KERNEL32.dll:VirtualProtect KERNEL32.dll:VirtualQuery KERNEL32.dll:WaitForMultipleObjects
KERNEL32.dll:WaitForSingleObject KERNEL32.dll:WakeAllConditionVariable
KERNEL32.dll:WideCharToMultiByte KERNEL32.dll:WriteConsoleW KERNEL32.dll:WriteFile
KERNEL32.dll:__C_specific_handler
msvcrt.dll:___lc_codepage_func msvcrt.dll:___mb_cur_max_func msvcrt.dll:__getmainargs
msvcrt.dll:__initenv msvcrt.dll:__iob_func msvcrt.dll:__mb_cur_max msvcrt.dll:__p__acmdln
msvcrt.dll:__p__commode msvcrt.dll:__p__fmode msvcrt.dll:__set_app_type msvcrt.dll:__setusermatherr
msvcrt.dll:_acmdln msvcrt.dll:_amsg_exit msvcrt.dll:_beginthreadex msvcrt.dll:_cexit
msvcrt.dll:_close msvcrt.dll:_commode msvcrt.dll:_endthreadex msvcrt.dll:_errno msvcrt.dll:_fmode
msvcrt.dll:_initterm msvcrt.dll:_iob msvcrt.dll:_onexit msvcrt.dll:_read msvcrt.dll:_setjmp
msvcrt.dll:_setjmp3 msvcrt.dll:_strdup msvcrt.dll:_ultoa msvcrt.dll:abort msvcrt.dll:atoi
msvcrt.dll:calloc msvcrt.dll:exit msvcrt.dll:fprintf msvcrt.dll:fputc msvcrt.dll:fputs
msvcrt.dll:free msvcrt.dll:fwrite msvcrt.dll:localeconv msvcrt.dll:longjmp msvcrt.dll:malloc
msvcrt.dll:memchr msvcrt.dll:memcmp msvcrt.dll:memcpy msvcrt.dll:memmove msvcrt.dll:memset
msvcrt.dll:printf msvcrt.dll:realloc msvcrt.dll:setlocale msvcrt.dll:signal msvcrt.dll:strchr
msvcrt.dll:strcmp msvcrt.dll:strerror msvcrt.dll:strlen msvcrt.dll:strncmp msvcrt.dll:vfprintf
msvcrt.dll:wcslen
EOF_IMPORTS
)
# objdump lists each DLL's name, then a line for each function it gives: its address, its hint
# and its name.
imports=$(awk '/^\tDLL Name: / { dll = $3; next }
  dll != "" && NF == 3 && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ { print dll ":" $3 }' <<<"$headers")
[[ -n $imports ]] || fail "found no imports in $exe"
unknown=$(LC_ALL=C comm -23 <(LC_ALL=C sort -u <<<"$imports") <(LC_ALL=C sort -u <<<"$windows7"))
[[ -z $unknown ]] || fail "$exe imports what Windows 7 SP1 may lack:"$'\n'"$unknown"
echo "windows exe test: $exe is $format for Windows 7 SP1, and it has all $(wc -l <<<"$imports")" \
  "of its imports"
