# Every dependency is a Debian package, found through pkg-config (tools/packages.txt lists them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
# The window's X connection, watched beside SDL (platform/linux/X11WindowWatch).
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 x11-xcb xcb)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(TIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(PANGO REQUIRED IMPORTED_TARGET pangoft2)
pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
pkg_check_modules(GSTREAMER REQUIRED IMPORTED_TARGET gstreamer-1.0 gstreamer-app-1.0 gstreamer-video-1.0)

find_path(UTHASH_INCLUDE_DIR uthash.h REQUIRED)

add_library(tovik_deps INTERFACE)
target_include_directories(tovik_deps SYSTEM INTERFACE ${UTHASH_INCLUDE_DIR})
target_link_libraries(tovik_deps INTERFACE
  PkgConfig::EGL PkgConfig::GLESV2 PkgConfig::SDL2 PkgConfig::X11 PkgConfig::OPENAL PkgConfig::SNDFILE
  PkgConfig::CURL PkgConfig::ZLIB PkgConfig::PNG PkgConfig::JPEG PkgConfig::TIFF PkgConfig::WEBP
  PkgConfig::FREETYPE PkgConfig::FONTCONFIG PkgConfig::PANGO PkgConfig::TINYXML2 PkgConfig::MINIZIP PkgConfig::XXHASH
  PkgConfig::GSTREAMER Threads::Threads)
