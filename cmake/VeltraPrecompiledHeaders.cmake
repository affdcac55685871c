# The framework's headers (and GoogleTest's in the tests) are most of the compile time of
# nearly every file, so they are compiled once and reused. A precompiled header is only
# valid with the flags it was made with (position-independent code included), so the
# libraries share one, made by the first of them, and the test programs another. The one
# that makes it must define no macro the others lack: GCC then ignores the header quietly
# (-Winvalid-pch, which CMake adds, says so in the build's output).

option(VELTRA_PCH "Precompile the framework's and other widely included headers" ON)

set(VELTRA_PCH_HEADERS
    <juce_gui_basics/juce_gui_basics.h>
    <algorithm> <array> <atomic> <cmath> <cstdint> <cstring> <functional> <limits>
    <map> <memory> <optional> <set> <string> <vector>)

# kind: "library" or "tests".
function(veltra_precompile_headers target kind)
    if(NOT VELTRA_PCH)
        return()
    endif()
    # The libraries that need threads (GIO, GoogleTest) bring -pthread, which defines a
    # macro: on every target, so that they all match the one header.
    target_compile_options(${target} PRIVATE -pthread)
    # A file that sets the framework's options before including it (its X11 headers, say)
    # would find the framework already included without them: it compiles on its own.
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
        if(source MATCHES "\\.cpp$")
            get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
            file(STRINGS "${path}" framework_options REGEX "^#define JUCE_")
            if(framework_options)
                set_source_files_properties("${path}" TARGET_DIRECTORY ${target}
                                            PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
            endif()
        endif()
    endforeach()
    get_property(owner GLOBAL PROPERTY VELTRA_PCH_OWNER_${kind})
    if(owner)
        target_precompile_headers(${target} REUSE_FROM ${owner})
        return()
    endif()
    set_property(GLOBAL PROPERTY VELTRA_PCH_OWNER_${kind} ${target})
    set(headers ${VELTRA_PCH_HEADERS})
    if(kind STREQUAL "tests")
        list(APPEND headers <gtest/gtest.h>)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
