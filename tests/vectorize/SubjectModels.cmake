# Tiny subject networks with the real model's shapes, written at build time by
# tests/vectorize/make_subject_models.py (Debian's python3-onnx). Debian's own Python
# is asked for, since a user's Python in PATH may lack the onnx module.
find_program(VELTRA_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
set(VELTRA_SUBJECT_MODELS_DIR "${CMAKE_BINARY_DIR}/tests/subject_models")
set(onnx_found 1)
if(VELTRA_SYSTEM_PYTHON)
    execute_process(COMMAND "${VELTRA_SYSTEM_PYTHON}" -c "import onnx"
                    RESULT_VARIABLE onnx_found OUTPUT_QUIET ERROR_QUIET)
endif()

if(onnx_found EQUAL 0)
    set(script "${CMAKE_CURRENT_LIST_DIR}/make_subject_models.py")
    set(models constant.onnx red.onnx two_outputs.onnx vector.onnx corrupt.onnx)
    list(TRANSFORM models PREPEND "${VELTRA_SUBJECT_MODELS_DIR}/")
    add_custom_command(OUTPUT ${models}
                       COMMAND "${VELTRA_SYSTEM_PYTHON}" "${script}" "${VELTRA_SUBJECT_MODELS_DIR}"
                       DEPENDS "${script}"
                       COMMENT "Writing the subject model fixtures")
    add_custom_target(veltra_subject_models DEPENDS ${models})
    foreach(target veltra_vectorize_tests veltra_vectorize_wizard_tests veltra_app_tests)
        if(TARGET ${target})
            add_dependencies(${target} veltra_subject_models)
            target_compile_definitions(${target} PRIVATE VELTRA_SUBJECT_MODELS_DIR="${VELTRA_SUBJECT_MODELS_DIR}")
        endif()
    endforeach()
else()
    message(WARNING "python3-onnx is missing (scripts/install-deps): the subject model tests will be skipped")
endif()
