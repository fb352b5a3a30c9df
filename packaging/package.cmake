# The Debian package, made by `cpack -G DEB` in any build tree (scripts/package
# adds Debian's build flags): tov_VERSION_ARCH.deb with the program, its
# printing module, the manual page, the copyright file and the changelog,
# under /usr whatever the build's install prefix (every install destination
# is relative, so the program finds its module there too). The version is the
# project's; every date in the package is the last commit's, so that two
# builds of one commit give the same package byte for byte.
set(TOV_MAINTAINER "tov developers <tov@example.org>" CACHE STRING "The package's maintainer")

# SOURCE_DATE_EPOCH when the environment gives it, else the last commit's
# time, else none (the start of 1970), never the time of the build.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(TOV_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} log -1 --format=%ct
                  OUTPUT_VARIABLE TOV_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET)
endif()
if(NOT TOV_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  set(TOV_SOURCE_DATE_EPOCH 0)
endif()
set(ENV{SOURCE_DATE_EPOCH} ${TOV_SOURCE_DATE_EPOCH})
string(TIMESTAMP TOV_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
function(tov_gzipped source output)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${CMAKE_COMMAND} -DINPUT=${source} -DOUTPUT=${output}
                             -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/gzip.cmake
                     DEPENDS ${source} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/gzip.cmake VERBATIM)
endfunction()
tov_gzipped(${CMAKE_SOURCE_DIR}/doc/tov.1 ${CMAKE_BINARY_DIR}/tov.1.gz)
tov_gzipped(${CMAKE_BINARY_DIR}/changelog ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_target(tov_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/tov.1.gz ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/tov.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_CONTACT "${TOV_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "biorhythm calculator for the terminal")
set(CPACK_PACKAGE_DESCRIPTION
    "tov draws a month's three biorhythm curves (Physical, Sensitive and
Intellectual), lists the month's caution days, diagnoses any day with a
piece of advice and prints hard copies of the chart as PNG pages or on a
CUPS queue. Its screens are Japanese, shown in a UTF-8 terminal with the
curves as braille dots, kitty graphics or sixel pictures.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_TOV_SOURCE_DATE_EPOCH ${TOV_SOURCE_DATE_EPOCH})
set(CPACK_TOV_PROGRAM ${CMAKE_INSTALL_BINDIR}/tov)
set(CPACK_TOV_MODULE ${print_module_install}/tov-cups.so)
# Stands for the libraries the program loads at their first use when the
# package's dependencies are computed.
add_executable(tov_codec_links ${CMAKE_CURRENT_LIST_DIR}/codec_links.cpp)
target_include_directories(tov_codec_links PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_options(tov_codec_links PRIVATE ${TOV_WARNINGS})
target_link_libraries(tov_codec_links PRIVATE ${codec_libraries})
set_target_properties(tov_codec_links PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_TOV_CODEC_LINKS ${CMAKE_BINARY_DIR}/tov_codec_links)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/staged.cmake)
include(CPack)
