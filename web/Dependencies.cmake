# The libraries of the browser build, from scripts/web-deps's prefix, under the names the desktop
# build gives them (CMakeLists.txt), so that the engine, the game and the runner are the same
# libraries in both builds.

set(GF_WEB_DEPS "${PROJECT_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "Where scripts/web-deps installed the libraries")
list(PREPEND CMAKE_FIND_ROOT_PATH "${GF_WEB_DEPS}")
list(PREPEND CMAKE_PREFIX_PATH "${GF_WEB_DEPS}")

# One program, linked statically: no position-independent code.
set(CMAKE_POSITION_INDEPENDENT_CODE OFF)
# Exceptions are part of the game's error handling (the content readers); emscripten turns them
# off unless asked.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

find_package(Threads REQUIRED)
find_package(SDL2 REQUIRED CONFIG)
# SDL2_image reads PNG and JPEG with its built-in reader; its package file still asks for libpng
# and libjpeg, which are not needed: empty stand-ins answer for them.
foreach(t JPEG::JPEG PNG::PNG)
  add_library(${t} INTERFACE IMPORTED)
endforeach()
find_package(SDL2_image REQUIRED CONFIG)
find_package(freetype REQUIRED CONFIG)
find_package(pugixml REQUIRED CONFIG)
find_package(nlohmann_json 3 REQUIRED CONFIG)

add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES IMPORTED_LOCATION "${GF_WEB_DEPS}/lib/libsqlite3.a"
                      INTERFACE_INCLUDE_DIRECTORIES "${GF_WEB_DEPS}/include")
add_library(PkgConfig::MPG123 STATIC IMPORTED)
set_target_properties(PkgConfig::MPG123 PROPERTIES IMPORTED_LOCATION "${GF_WEB_DEPS}/lib/libmpg123.a"
                      INTERFACE_INCLUDE_DIRECTORIES "${GF_WEB_DEPS}/include")
# SDL with SDL_image (the page decodes its pictures through it) and FreeType.
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
set_target_properties(PkgConfig::SDL2 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${GF_WEB_DEPS}/include/SDL2"
                      INTERFACE_LINK_LIBRARIES "SDL2_image::SDL2_image-static;SDL2::SDL2-static")
add_library(PkgConfig::FREETYPE INTERFACE IMPORTED)
set_target_properties(PkgConfig::FREETYPE PROPERTIES INTERFACE_LINK_LIBRARIES freetype)

# The phone bridge speaks JNI (never reached here, with no Java VM): only the JDK's headers.
find_path(GF_WEB_JNI_INCLUDE jni.h PATHS /usr/lib/jvm/default-java/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(JNI_INCLUDE_DIRS ${GF_WEB_JNI_INCLUDE} ${GF_WEB_JNI_INCLUDE}/linux)
