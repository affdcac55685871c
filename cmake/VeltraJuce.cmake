# JUCE's modules are compiled once, into veltra_juce, which every area, test and
# the application link. Recompiling them per target would cost minutes each.

find_package(JUCE CONFIG REQUIRED)

add_library(veltra_juce STATIC)

# Without the framework's recommended config flags, which append "-g -O0" to every Debug
# compile: the optimisation and debug levels come from the build type's flags alone.
target_link_libraries(veltra_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_opengl
        juce::juce_cryptography
    PUBLIC
        PNG::PNG
        JPEG::JPEG
        ZLIB::ZLIB
        Threads::Threads
        ${CMAKE_DL_LIBS})

target_compile_definitions(veltra_juce
    PUBLIC
        JUCE_STANDALONE_APPLICATION=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_LOAD_CURL_SYMBOLS_LAZILY=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_APPLICATION_NAME_STRING="Quor Veltra Studio"
        JUCE_APPLICATION_VERSION_STRING="1.0.0")

if(VELTRA_BUILD_TESTS)
    # Leaked JUCE objects fail the test run instead of passing quietly.
    target_compile_definitions(veltra_juce PUBLIC JUCE_CHECK_MEMORY_LEAKS=1)
endif()

# Hand the modules' include paths and settings on to everything that links us.
target_include_directories(veltra_juce SYSTEM INTERFACE
    $<TARGET_PROPERTY:veltra_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(veltra_juce INTERFACE
    $<TARGET_PROPERTY:veltra_juce,COMPILE_DEFINITIONS>)
