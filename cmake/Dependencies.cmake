# Every outside library the build uses, found once. The Debian packages that
# provide them are listed in tools/deps.sh.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network Test Svg)
find_package(pugixml REQUIRED)

pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle hogweed)
pkg_check_modules(IMOBILEDEVICE IMPORTED_TARGET libimobiledevice-1.0)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswresample libavutil)
pkg_check_modules(FFTW REQUIRED IMPORTED_TARGET fftw3)

if(VELISTRA_TESTS)
  find_package(GTest REQUIRED)
  enable_testing()
  # libgpod is a reference peer for tests and benchmarks only; never linked into the program.
  pkg_check_modules(GPOD IMPORTED_TARGET libgpod-1.0)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
endif()
if(VELISTRA_BENCH)
  find_package(benchmark REQUIRED)
endif()
