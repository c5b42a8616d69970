# MODE=install: installs BUILD_DIR into a fresh PREFIX.
# MODE=consume: configures, builds and runs the consumer project in a fresh CONSUMER_BUILD,
# finding the package through PACKAGE_DIR (a build tree) or PACKAGE_PREFIX (an installed
# prefix); LIBRARY_DIR is where the consumer must find the module's library.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE Result OUTPUT_VARIABLE Output ERROR_VARIABLE Output)
  if(NOT Result EQUAL 0)
    string(REPLACE ";" " " Command "${ARGN}")
    message(FATAL_ERROR "${Command}\nfailed (${Result}):\n${Output}")
  endif()
  message("${Output}")
endfunction()

if(MODE STREQUAL "install")
  file(REMOVE_RECURSE ${PREFIX})
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})
elseif(MODE STREQUAL "consume")
  file(REMOVE_RECURSE ${CONSUMER_BUILD})
  if(PACKAGE_DIR)
    set(Locate -DSoundFieldRendering_DIR=${PACKAGE_DIR})
  else()
    set(Locate -DCMAKE_PREFIX_PATH=${PACKAGE_PREFIX})
  endif()
  run(${CMAKE_COMMAND} -S ${CONSUMER_SOURCE} -B ${CONSUMER_BUILD} -G ${GENERATOR}
    -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    -DCMAKE_CXX_FLAGS=${CXX_FLAGS} -DCMAKE_EXE_LINKER_FLAGS=${CXX_FLAGS} ${Locate})
  run(${CMAKE_COMMAND} --build ${CONSUMER_BUILD})
  run(${CONSUMER_BUILD}/consumer)
  run(${CONSUMER_BUILD}/module-loader ${LIBRARY_DIR})
  run(${CONSUMER_BUILD}/binaural-consumer)
else()
  message(FATAL_ERROR "unknown MODE '${MODE}'")
endif()
