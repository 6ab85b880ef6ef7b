# Debian's hardening flags, as dpkg-buildflags gives them to a package build
# with every hardening feature on: position-independent executable,
# relocations read-only and bound at start-up (relro, bindnow), fortified C
# library calls and the stack protector. Every target of the normal build
# gets them, so the demo the package holds is the one the tests ran. The
# build type keeps its say on optimisation and debug information.
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(STATUS "dpkg-buildflags not found: built without Debian's hardening flags")
  return()
endif()
foreach(kind CPPFLAGS CXXFLAGS CFLAGS LDFLAGS)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
      ${DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-(O[0-9sgz]?|g)$")
  set(DEB_${kind} ${flags})
endforeach()
add_compile_options(${DEB_CPPFLAGS}
  "$<$<COMPILE_LANGUAGE:CXX>:${DEB_CXXFLAGS}>" "$<$<COMPILE_LANGUAGE:C>:${DEB_CFLAGS}>")
add_link_options(${DEB_LDFLAGS})
