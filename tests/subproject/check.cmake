# cmake -DTROVALIN_DIR=<repository> -DBINARY_DIR=<scratch folder> -DGENERATOR=<generator> -P check.cmake
# Configures the outer project of this folder afresh; nothing is compiled.
file(REMOVE_RECURSE "${BINARY_DIR}")
execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}" -B "${BINARY_DIR}" -G "${GENERATOR}"
            "-DTROVALIN_DIR=${TROVALIN_DIR}"
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the outer project did not configure (${result})")
endif()
