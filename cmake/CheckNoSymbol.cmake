# cmake -DBINARY=<file> -DPATTERN=<text> -P CheckNoSymbol.cmake
# Fails when the binary cannot be read or one of its symbols contains PATTERN.
execute_process(COMMAND nm -C "${BINARY}" RESULT_VARIABLE status OUTPUT_VARIABLE symbols ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm ${BINARY} failed: ${error}")
endif()
string(FIND "${symbols}" "${PATTERN}" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "${BINARY} holds symbols of ${PATTERN}")
endif()
message(STATUS "${BINARY}: no ${PATTERN}")
