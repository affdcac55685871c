# One static library per area of src/, named veltra_<area>, and one GoogleTest
# executable per area of tests/, labelled with the area's name.
#
# An area whose code sits at two levels keeps the upper level in a subfolder
# (src/design/layer/) that is an area of its own: veltra_design_layer. The
# lower area's glob leaves such subfolders out.
#
# Sources are globbed with CONFIGURE_DEPENDS so that a new file in an area is
# picked up by the next build without editing any list.

set(VELTRA_LEVEL_SUBFOLDERS design/layer layers/view vectorize/wizard platform/ui)

function(veltra_area_target out folder)
    string(REPLACE "/" "_" name "${folder}")
    set(${out} "veltra_${name}" PARENT_SCOPE)
endfunction()

function(veltra_glob_area out root folder)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${root}/${folder}/*.cpp" "${root}/${folder}/*.h")
    foreach(sub IN LISTS VELTRA_LEVEL_SUBFOLDERS)
        string(FIND "${sub}" "${folder}/" at)
        if(at EQUAL 0)
            list(FILTER sources EXCLUDE REGEX "^${root}/${sub}/")
        endif()
    endforeach()
    set(${out} "${sources}" PARENT_SCOPE)
endfunction()

function(veltra_add_area folder)
    cmake_parse_arguments(ARG "" "" "DEPENDS;LIBRARIES;EXCLUDE" ${ARGN})
    veltra_area_target(target "${folder}")
    veltra_glob_area(sources "${VELTRA_ROOT}/src" "${folder}")
    foreach(excluded IN LISTS ARG_EXCLUDE)
        list(REMOVE_ITEM sources "${VELTRA_ROOT}/src/${folder}/${excluded}")
    endforeach()
    set(deps "")
    foreach(dep IN LISTS ARG_DEPENDS)
        veltra_area_target(dep_target "${dep}")
        list(APPEND deps ${dep_target})
    endforeach()
    if(NOT sources)
        # An area without code yet still passes its dependencies on.
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE "${VELTRA_ROOT}/src")
        target_link_libraries(${target} INTERFACE veltra_juce ${ARG_LIBRARIES} ${deps})
        return()
    endif()
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${VELTRA_ROOT}/src")
    target_link_libraries(${target} PUBLIC veltra_juce ${ARG_LIBRARIES} ${deps})
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
    veltra_precompile_headers(${target} library)
endfunction()

# Tests of a level subfolder (tests/design/layer/) carry the label of the
# subsystem (design).
# EXCLUDE_FOLDERS names subfolders of the area's tests that are built on their
# own (tests/laser/fakes/ is a library the tests link).
function(veltra_add_area_tests folder)
    cmake_parse_arguments(ARG "" "" "LIBRARIES;EXCLUDE_FOLDERS;SOURCES" ${ARGN})
    veltra_area_target(target "${folder}")
    veltra_glob_area(sources "${VELTRA_ROOT}/tests" "${folder}")
    foreach(excluded IN LISTS ARG_EXCLUDE_FOLDERS)
        list(FILTER sources EXCLUDE REGEX "^${VELTRA_ROOT}/tests/${folder}/${excluded}/")
    endforeach()
    list(APPEND sources ${ARG_SOURCES})
    if(NOT sources)
        return()
    endif()
    string(REGEX MATCH "^[a-z]+" label "${folder}")
    add_executable(${target}_tests ${sources})
    target_include_directories(${target}_tests PRIVATE "${VELTRA_ROOT}/tests")
    target_link_libraries(${target}_tests PRIVATE ${target} veltra_test_main ${ARG_LIBRARIES})
    target_compile_definitions(${target}_tests PRIVATE
        VELTRA_TEST_DATA_DIR="${VELTRA_ROOT}/tests/data")
    veltra_precompile_headers(${target}_tests tests)
    # Every test runs in a program of its own. The sanitizers' metadata gives a program
    # millions of relocations to apply at each start, and a fixed-address one has none.
    target_link_options(${target}_tests PRIVATE -no-pie)
    gtest_discover_tests(${target}_tests
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 120
        PROPERTIES LABELS ${label} TIMEOUT 900)
endfunction()

# The area a file named <area>_<what> belongs to (bench/, fuzz/): the longest area
# name it starts with, a level subfolder written with an underscore (design_layer_...).
function(veltra_area_of_file out name)
    set(area "")
    foreach(candidate IN LISTS VELTRA_AREAS)
        string(REPLACE "/" "_" candidate "${candidate}")
        string(LENGTH "${candidate}" candidate_length)
        string(LENGTH "${area}" area_length)
        if(name MATCHES "^${candidate}_" AND candidate_length GREATER area_length)
            set(area "${candidate}")
        endif()
    endforeach()
    if(area STREQUAL "")
        message(FATAL_ERROR "${name} must start with the name of an area")
    endif()
    set(${out} "${area}" PARENT_SCOPE)
endfunction()
