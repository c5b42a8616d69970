# vy_add_module(<Name> [DEPENDS <modules...>] [PRIVATE_LIBS <libs...>])
#
# Builds Runtime/<Name> as the shared library Vy<Name> (exported as Vy::<Name>) from every
# source under Private/, with Public/ as its include folder in the build tree and, once
# installed, under include/SoundFieldRendering/Runtime/<Name>/Public.
function(vy_add_module Name)
  cmake_parse_arguments(ARG "" "TARGET;OUTPUT_NAME" "DEPENDS;PRIVATE_LIBS" ${ARGN})
  set(Target Vy${Name})
  if(ARG_TARGET)
    set(Target ${ARG_TARGET})
  endif()
  file(GLOB_RECURSE Sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Private/*.cpp)
  add_library(${Target} SHARED ${Sources})
  add_library(Vy::${Name} ALIAS ${Target})
  set_target_properties(${Target} PROPERTIES EXPORT_NAME ${Name})
  if(ARG_OUTPUT_NAME)
    set_target_properties(${Target} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
  target_include_directories(${Target}
    PUBLIC
      $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/Public>
      $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/SoundFieldRendering/Runtime/${Name}/Public>
    PRIVATE
      ${CMAKE_CURRENT_SOURCE_DIR}/Private)
  foreach(Dependency IN LISTS ARG_DEPENDS)
    target_link_libraries(${Target} PUBLIC Vy::${Dependency})
  endforeach()
  if(ARG_PRIVATE_LIBS)
    target_link_libraries(${Target} PRIVATE ${ARG_PRIVATE_LIBS})
  endif()
  install(TARGETS ${Target} EXPORT SoundFieldRenderingTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/Public/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/SoundFieldRendering/Runtime/${Name}/Public)
endfunction()
