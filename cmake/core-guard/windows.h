// Found first by the core's libraries in the Windows build: only the toolkit
// talks to Windows.
#error "windows.h belongs in src/toolkit/win32/; the core calls the toolkit instead"
