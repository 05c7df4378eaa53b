# The distribution's hardening flags on every program: stack protector, format
# checks, _FORTIFY_SOURCE, and a read-only relocation table bound at start
# (RELRO and BIND_NOW). They come from dpkg-buildflags with every hardening
# feature on, as a Debian package build gets them; the optimisation and debug
# flags in its answer are left to the build type. Off for sanitizer builds
# (_FORTIFY_SOURCE hides the overflows AddressSanitizer would report) and
# without optimisation, which _FORTIFY_SOURCE needs.
option(IRIGMON_HARDENING "Build with the distribution's hardening flags" ON)

if(IRIGMON_HARDENING AND NOT IRIGMON_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    string(TOUPPER "${CMAKE_BUILD_TYPE}" irigmon_build_type)
    if(irigmon_build_type STREQUAL "DEBUG")
        message(STATUS "Hardening flags: off for a Debug build")
    else()
        find_program(IRIGMON_DPKG_BUILDFLAGS dpkg-buildflags)
        mark_as_advanced(IRIGMON_DPKG_BUILDFLAGS)
        set(irigmon_hardening_compile "")
        set(irigmon_hardening_link "")
        if(IRIGMON_DPKG_BUILDFLAGS)
            foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
                execute_process(
                    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${IRIGMON_DPKG_BUILDFLAGS} --get ${kind}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE failed)
                if(failed)
                    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
                endif()
                separate_arguments(flags UNIX_COMMAND "${flags}")
                # -g, -O2 and the source path map belong to the build type and the
                # package build, not to hardening.
                list(FILTER flags EXCLUDE REGEX "^-(g|O.*|ffile-prefix-map=.*|fdebug-prefix-map=.*)$")
                if(kind STREQUAL "LDFLAGS")
                    list(APPEND irigmon_hardening_link ${flags})
                else()
                    list(APPEND irigmon_hardening_compile ${flags})
                endif()
            endforeach()
        else()
            # What dpkg-buildflags gives on Debian 12 with hardening=+all (PIE is
            # the compiler's default there).
            set(irigmon_hardening_compile -Wdate-time -D_FORTIFY_SOURCE=2 -fstack-protector-strong
                                          -Wformat -Werror=format-security)
            set(irigmon_hardening_link -Wl,-z,relro -Wl,-z,now)
        endif()
        # Flags given from outside (a package build's CXXFLAGS) win over ours.
        if(CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
            list(FILTER irigmon_hardening_compile EXCLUDE REGEX "_FORTIFY_SOURCE")
        endif()
        add_compile_options(${irigmon_hardening_compile})
        add_link_options(${irigmon_hardening_link})
        list(JOIN irigmon_hardening_compile " " compile_text)
        list(JOIN irigmon_hardening_link " " link_text)
        message(STATUS "Hardening flags: ${compile_text} ${link_text}")
    endif()
endif()
