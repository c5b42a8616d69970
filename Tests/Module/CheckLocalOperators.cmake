# Fails when the dynamic symbol table of LIBRARY names any operator new or delete.
execute_process(COMMAND ${NM} -D ${LIBRARY} OUTPUT_VARIABLE Symbols RESULT_VARIABLE Result)
if(NOT Result EQUAL 0)
  message(FATAL_ERROR "${NM} -D ${LIBRARY} failed: ${Result}")
endif()
string(REGEX MATCHALL "[ \t]_Z(nw|na|dl|da)[A-Za-z0-9_]*" Found "${Symbols}")
if(Found)
  message(FATAL_ERROR "operator new/delete in the dynamic symbols of ${LIBRARY}:${Found}")
endif()

# The operators are compiled in (as local symbols), so the library's own new goes to them.
execute_process(COMMAND ${NM} ${LIBRARY} OUTPUT_VARIABLE AllSymbols RESULT_VARIABLE Result)
foreach(Symbol _Znwm _Znam _ZdlPv _ZdaPv _ZdlPvm _ZnwmSt11align_val_t _ZdlPvmSt11align_val_t)
  if(NOT AllSymbols MATCHES "[0-9a-f]+ t ${Symbol}\n")
    message(FATAL_ERROR "${Symbol} is not a local definition in ${LIBRARY}")
  endif()
endforeach()
