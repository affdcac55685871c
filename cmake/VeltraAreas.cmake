# One static library per area of src/, named veltra_<area>, and one GoogleTest
# executable per area of tests/, labelled with the area's name.
#
# Sources are globbed with CONFIGURE_DEPENDS so that a new file in an area is
# picked up by the next build without editing any list.

function(veltra_add_area area)
    cmake_parse_arguments(ARG "" "" "DEPENDS;LIBRARIES;EXCLUDE" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        "${VELTRA_ROOT}/src/${area}/*.cpp"
        "${VELTRA_ROOT}/src/${area}/*.h")
    foreach(excluded IN LISTS ARG_EXCLUDE)
        list(REMOVE_ITEM sources "${VELTRA_ROOT}/src/${area}/${excluded}")
    endforeach()
    if(NOT sources)
        # An area without code yet still passes its dependencies on.
        add_library(veltra_${area} INTERFACE)
        target_include_directories(veltra_${area} INTERFACE "${VELTRA_ROOT}/src")
        target_link_libraries(veltra_${area} INTERFACE veltra_juce ${ARG_LIBRARIES})
        foreach(dep IN LISTS ARG_DEPENDS)
            target_link_libraries(veltra_${area} INTERFACE veltra_${dep})
        endforeach()
        return()
    endif()
    add_library(veltra_${area} STATIC ${sources})
    target_include_directories(veltra_${area} PUBLIC "${VELTRA_ROOT}/src")
    target_link_libraries(veltra_${area} PUBLIC veltra_juce ${ARG_LIBRARIES})
    foreach(dep IN LISTS ARG_DEPENDS)
        target_link_libraries(veltra_${area} PUBLIC veltra_${dep})
    endforeach()
    target_compile_options(veltra_${area} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

function(veltra_add_area_tests area)
    cmake_parse_arguments(ARG "" "" "LIBRARIES" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        "${VELTRA_ROOT}/tests/${area}/*.cpp"
        "${VELTRA_ROOT}/tests/${area}/*.h")
    if(NOT sources)
        return()
    endif()
    add_executable(veltra_${area}_tests ${sources})
    target_include_directories(veltra_${area}_tests PRIVATE "${VELTRA_ROOT}/tests")
    target_link_libraries(veltra_${area}_tests PRIVATE veltra_${area} veltra_test_main ${ARG_LIBRARIES})
    target_compile_definitions(veltra_${area}_tests PRIVATE
        VELTRA_TEST_DATA_DIR="${VELTRA_ROOT}/tests/data")
    gtest_discover_tests(veltra_${area}_tests
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 120
        PROPERTIES LABELS ${area} TIMEOUT 900)
endfunction()
