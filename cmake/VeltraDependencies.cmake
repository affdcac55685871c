# Libraries from the system, each behind one imported target so the areas link names, not paths.

find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
# GIF through giflib: the framework's own GIF reader indexes outside its tables.
find_package(GIF REQUIRED)
find_package(PkgConfig REQUIRED)
# The one parser for XML from outside: it reads no DTD and expands only predefined entities.
find_package(pugixml REQUIRED)
# The one parser for JSON from devices: it checks its numbers and throws on what it cannot take.
find_package(nlohmann_json 3.11 REQUIRED)

pkg_check_modules(VELTRA_LCMS2 REQUIRED IMPORTED_TARGET lcms2)
pkg_check_modules(VELTRA_POLYCLIPPING REQUIRED IMPORTED_TARGET polyclipping)
pkg_check_modules(VELTRA_TIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(VELTRA_LIBRAW REQUIRED IMPORTED_TARGET libraw_r)
pkg_check_modules(VELTRA_CAIRO REQUIRED IMPORTED_TARGET cairo)
# JPEG 2000 pictures are written with the reference codec itself: OpenCV's image codecs
# would bring some 120 more shared libraries into every program for this one format.
pkg_check_modules(VELTRA_OPENJPEG REQUIRED IMPORTED_TARGET libopenjp2)
# The USB serial ports a laser may sit on are listed through udev.
pkg_check_modules(VELTRA_UDEV REQUIRED IMPORTED_TARGET libudev)
# The login manager's inhibitor lock keeps the computer awake while a laser runs.
pkg_check_modules(VELTRA_SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
# GIO: the desktop's Trash with its restore record, and installed applications, their
# icons and launching them with a file.
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)

find_path(VELTRA_POTRACE_INCLUDE potracelib.h REQUIRED)
find_library(VELTRA_POTRACE_LIBRARY potrace REQUIRED)
add_library(veltra_potrace INTERFACE)
target_include_directories(veltra_potrace SYSTEM INTERFACE "${VELTRA_POTRACE_INCLUDE}")
target_link_libraries(veltra_potrace INTERFACE "${VELTRA_POTRACE_LIBRARY}")

# Debian splits OpenCV into per-module packages without a CMake config, so the
# modules we use are found one by one.
find_path(VELTRA_OPENCV_INCLUDE opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
add_library(veltra_opencv INTERFACE)
target_include_directories(veltra_opencv SYSTEM INTERFACE "${VELTRA_OPENCV_INCLUDE}")
foreach(module core imgproc dnn)
    find_library(VELTRA_OPENCV_${module} opencv_${module} REQUIRED)
    target_link_libraries(veltra_opencv INTERFACE "${VELTRA_OPENCV_${module}}")
endforeach()

if(VELTRA_BUILD_TESTS)
    find_package(GTest REQUIRED)
endif()

if(VELTRA_BUILD_BENCH)
    find_package(benchmark REQUIRED)
endif()
