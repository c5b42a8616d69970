# MODE=install: installs BUILD_DIR into a fresh PREFIX.
# MODE=consume: configures, builds and runs the consumer project in a fresh CONSUMER_BUILD,
# finding the package through PACKAGE_DIR (a build tree) or PACKAGE_PREFIX (an installed
# prefix); LIBRARY_DIR is where the consumer must find the module's library.
# MODE=pkgconfig: compiles and runs the consumer's sources with nothing but the compiler and
# the flags pkg-config gives from the .pc files of the installed PACKAGE_PREFIX.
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
  run(${CONSUMER_BUILD}/decoder-design-consumer)
elseif(MODE STREQUAL "pkgconfig")
  file(REMOVE_RECURSE ${CONSUMER_BUILD})
  file(MAKE_DIRECTORY ${CONSUMER_BUILD})
  find_program(PkgConfig pkg-config REQUIRED)
  set(ENV{PKG_CONFIG_PATH} ${LIBRARY_DIR}/pkgconfig)
  separate_arguments(ExtraFlags UNIX_COMMAND "${CXX_FLAGS}")
  foreach(Consumer IN ITEMS "Consumer;SoundFieldRendering" "BinauralConsumer;VySoundFieldBinaural"
      "DecoderDesignConsumer;VySoundFieldDecoderDesign")
    list(GET Consumer 0 Source)
    list(GET Consumer 1 Package)
    execute_process(COMMAND ${PkgConfig} --cflags --libs ${Package} RESULT_VARIABLE Result OUTPUT_VARIABLE Flags
      ERROR_VARIABLE Flags OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT Result EQUAL 0)
      message(FATAL_ERROR "pkg-config --cflags --libs ${Package} failed:\n${Flags}")
    endif()
    separate_arguments(Flags UNIX_COMMAND "${Flags}")
    run(${CXX_COMPILER} -std=c++20 ${ExtraFlags} ${CONSUMER_SOURCE}/${Source}.cpp ${Flags}
      -Wl,-rpath,${LIBRARY_DIR} -o ${CONSUMER_BUILD}/${Source})
    run(${CONSUMER_BUILD}/${Source})
  endforeach()
else()
  message(FATAL_ERROR "unknown MODE '${MODE}'")
endif()
