# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads); test programs
# run under Wine. Libraries built for Windows (libzip, pugixml, GoogleTest) are looked up
# in the prefix named by the environment variable RIMBALO_WINDOWS_DEPS.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# One self-contained executable per test: no MinGW runtime DLLs to find under Wine.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
if(DEFINED ENV{RIMBALO_WINDOWS_DEPS})
  list(PREPEND CMAKE_FIND_ROOT_PATH $ENV{RIMBALO_WINDOWS_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must see only the Windows libraries (MinGW's own zlib among them).
if(DEFINED ENV{RIMBALO_WINDOWS_DEPS})
  set(ENV{PKG_CONFIG_LIBDIR}
      "$ENV{RIMBALO_WINDOWS_DEPS}/lib/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()

find_program(RIMBALO_WINE NAMES wine wine64)
set(CMAKE_CROSSCOMPILING_EMULATOR ${RIMBALO_WINE})

# Static zlib: the import library would make every test need zlib1.dll under Wine.
set(ZLIB_LIBRARY /usr/x86_64-w64-mingw32/lib/libz.a CACHE FILEPATH "zlib for Windows, static")
