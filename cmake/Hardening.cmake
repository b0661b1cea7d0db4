# Compiles and links everything with the hardening flags Debian builds its packages with:
# what `dpkg-buildflags` gives with hardening=+all where it is installed, plus the
# protections of the fixed list below that an older dpkg does not give yet; without
# dpkg-buildflags, the fixed list alone. A packager who sets DEB_BUILD_MAINT_OPTIONS gets
# what dpkg-buildflags gives for those, and nothing more.
# Optimisation and debug information stay the build type's, and nothing here names a
# processor model, so the build stays baseline for its architecture.
# _FORTIFY_SOURCE works only on optimised code, so Debug builds go without it, as
# dpkg-buildflags leaves it out under DEB_BUILD_OPTIONS=noopt.
option(EYEDIAGRAM_HARDENING "Compile and link with Debian's hardening flags" ON)
if(NOT EYEDIAGRAM_HARDENING)
  return()
endif()

set(hardening_compile -D_FORTIFY_SOURCE=2 -fstack-protector-strong -fstack-clash-protection -Wformat
                      -Werror=format-security)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  list(APPEND hardening_compile -fcf-protection)
endif()
set(hardening_link -Wl,-z,relro -Wl,-z,now)

find_program(DPKG_BUILDFLAGS dpkg-buildflags)
mark_as_advanced(DPKG_BUILDFLAGS)
if(DPKG_BUILDFLAGS)
  if(DEFINED ENV{DEB_BUILD_MAINT_OPTIONS})
    set(maint_options "$ENV{DEB_BUILD_MAINT_OPTIONS}")
    set(packager_chose TRUE)
  else()
    set(maint_options hardening=+all)
    set(packager_chose FALSE)
  endif()
  # name: the flags dpkg-buildflags gives for it, as a list, less those that set the
  # optimisation, the debug information or the paths written into it.
  function(eyediagram_dpkg_flags name out)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=${maint_options} ${DPKG_BUILDFLAGS} --get ${name}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${name} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(O.*|g.*|f(file|debug|macro)-prefix-map=.*)$")
    set(${out} ${flags} PARENT_SCOPE)
  endfunction()
  eyediagram_dpkg_flags(CPPFLAGS cppflags)
  eyediagram_dpkg_flags(CXXFLAGS cxxflags)
  eyediagram_dpkg_flags(LDFLAGS ldflags)

  # Takes a flag of the fixed list only where dpkg-buildflags sets nothing of its name
  # (the part before any "="), so that e.g. its own _FORTIFY_SOURCE level stands.
  function(eyediagram_add_missing given fixed out)
    set(all ${given})
    foreach(flag IN LISTS fixed)
      string(REGEX REPLACE "=.*" "" key "${flag}")
      set(found FALSE)
      foreach(have IN LISTS given)
        string(REGEX REPLACE "=.*" "" have_key "${have}")
        if(have_key STREQUAL key)
          set(found TRUE)
        endif()
      endforeach()
      if(NOT found)
        list(APPEND all ${flag})
      endif()
    endforeach()
    set(${out} ${all} PARENT_SCOPE)
  endfunction()
  if(packager_chose)
    set(hardening_compile ${cppflags} ${cxxflags})
    set(hardening_link ${ldflags})
  else()
    eyediagram_add_missing("${cppflags};${cxxflags}" "${hardening_compile}" hardening_compile)
    eyediagram_add_missing("${ldflags}" "${hardening_link}" hardening_link)
  endif()
endif()

set(hardening_fortify ${hardening_compile})
list(FILTER hardening_fortify INCLUDE REGEX "^-D_FORTIFY_SOURCE")
list(FILTER hardening_compile EXCLUDE REGEX "^-D_FORTIFY_SOURCE")
list(JOIN hardening_compile " " shown_compile)
list(JOIN hardening_link " " shown_link)
message(STATUS "Hardening: ${shown_compile} ${shown_link}; optimised builds also ${hardening_fortify}")

add_compile_options(${hardening_compile} "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:${hardening_fortify}>")
add_link_options(${hardening_link})
