# Run by cpack on the files it has staged, before it packs them into the
# Debian package. Strips the program and the printing module as Debian's
# packaging tools do (the .comment and .note sections too), then takes the
# package's dependencies from the libraries they link (dpkg-shlibdeps): the
# program's are Depends, with those it loads at their first use (libpng,
# zlib, libdeflate), which tov_codec_links links in its stead; those that
# only the module needs (libcups) are Recommends, since without them the
# program runs whole and only printing on a CUPS queue falls back to page
# files, with a line that says why. The font of the printed pages is a dependency too.
# Every file and folder staged is then dated SOURCE_DATE_EPOCH (the last
# commit's time), as is what cpack adds, so that the package does not change
# from one build of a commit to the next.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(staged ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(program ${staged}/${CPACK_TOV_PROGRAM})
set(module ${staged}/${CPACK_TOV_MODULE})
set(strip strip --remove-section=.comment --remove-section=.note)
execute_process(COMMAND ${strip} ${program} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${strip} --strip-unneeded ${module} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND find ${CPACK_TEMPORARY_DIRECTORY} -exec touch -h
                        -d @${CPACK_TOV_SOURCE_DATE_EPOCH} {} + COMMAND_ERROR_IS_FATAL ANY)
set(ENV{SOURCE_DATE_EPOCH} ${CPACK_TOV_SOURCE_DATE_EPOCH})

# dpkg-shlibdeps wants a debian/control, though it reads nothing from it; it
# warns that the files are not in a package's folder, which they need not be.
set(work ${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps)
file(MAKE_DIRECTORY ${work}/debian)
file(TOUCH ${work}/debian/control)
execute_process(COMMAND dpkg-shlibdeps -O -dDepends -e${program} -e${CPACK_TOV_CODEC_LINKS} -dRecommends -e${module}
                WORKING_DIRECTORY ${work} OUTPUT_VARIABLE substvars ERROR_VARIABLE errors
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "dpkg-shlibdeps failed: ${errors}")
endif()
string(REGEX MATCH "shlibs:Depends=([^\n]*)" _ "${substvars}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}, unifont")
string(REGEX MATCH "shlibs:Recommends=([^\n]*)" _ "${substvars}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${CMAKE_MATCH_1}")
