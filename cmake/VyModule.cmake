# vy_add_module(<Name> SOURCES <files...> [DEPENDS <modules...>] [PRIVATE_LIBS <libs...>]
#               [OUTPUT_NAME <file name>])
#
# Builds Runtime/<Name> as the shared library target Vy<Name> (exported as Vy::<Name>) from the
# listed sources (paths relative to Runtime/<Name>), with Public/ as its include folder in the
# build tree and, once installed, under include/SoundFieldRendering/Runtime/<Name>/Public, and
# Private/ as its own include root. Every .cpp under Private/ must be listed. Installs a
# pkg-config file named as the library (lib<file name>.so gives <file name>.pc) that requires
# the files of the modules it depends on.
function(vy_add_module Name)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME" "SOURCES;DEPENDS;PRIVATE_LIBS" ${ARGN})
  set(Target Vy${Name})
  vy_check_sources_listed(${CMAKE_CURRENT_SOURCE_DIR}/Private "${ARG_SOURCES}" RECURSE)
  add_library(${Target} SHARED ${ARG_SOURCES})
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
  vy_install_pkg_config(${Name} "${ARG_DEPENDS}")
endfunction()

# The file name of module <Name>'s library without lib and .so: its OUTPUT_NAME or Vy<Name>.
function(vy_library_file_name Name Result)
  get_target_property(OutputName Vy${Name} OUTPUT_NAME)
  if(NOT OutputName)
    set(OutputName Vy${Name})
  endif()
  set(${Result} ${OutputName} PARENT_SCOPE)
endfunction()

# Writes and installs <pkg-config name>.pc into lib/pkgconfig, beside the CMake package. The
# prefix is found from the file's own place, so an installed tree may be moved. The libraries
# a module links privately are not listed: each shared library carries its own.
function(vy_install_pkg_config Name Depends)
  vy_library_file_name(${Name} PkgConfigName)
  set(Requires "")
  foreach(Dependency IN LISTS Depends)
    vy_library_file_name(${Dependency} DependencyName)
    list(APPEND Requires ${DependencyName})
  endforeach()
  list(JOIN Requires " " Requires)
  file(RELATIVE_PATH ToPrefix ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" ToPrefix "${ToPrefix}")
  set(File ${PROJECT_BINARY_DIR}/pkgconfig/${PkgConfigName}.pc)
  file(WRITE ${File}
    "prefix=\${pcfiledir}/${ToPrefix}\n"
    "libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}\n"
    "includedir=\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}/SoundFieldRendering/Runtime/${Name}/Public\n"
    "\n"
    "Name: ${PkgConfigName}\n"
    "Description: ${PROJECT_NAME} package, module ${Name} (C++20)\n"
    "Version: ${PROJECT_VERSION}\n"
    "Requires: ${Requires}\n"
    "Cflags: -I\${includedir}\n"
    "Libs: -L\${libdir} -l${PkgConfigName}\n")
  install(FILES ${File} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()

# vy_check_sources_listed(<folder> <listed sources> [RECURSE])
#
# Stops the configure when a .cpp in <folder> (with RECURSE: anywhere below it) is missing from
# the listed sources (paths relative to the current source folder, or absolute), so that a new
# file is never left out of a build silently.
function(vy_check_sources_listed Folder Listed)
  cmake_parse_arguments(ARG "RECURSE" "" "" ${ARGN})
  set(Absolute "")
  foreach(Source IN LISTS Listed)
    get_filename_component(Path ${Source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND Absolute ${Path})
  endforeach()
  if(ARG_RECURSE)
    file(GLOB_RECURSE Present CONFIGURE_DEPENDS ${Folder}/*.cpp)
  else()
    file(GLOB Present CONFIGURE_DEPENDS ${Folder}/*.cpp)
  endif()
  foreach(Path IN LISTS Present)
    if(NOT Path IN_LIST Absolute)
      file(RELATIVE_PATH Shown ${PROJECT_SOURCE_DIR} ${Path})
      message(FATAL_ERROR "${Shown} is not listed in ${CMAKE_CURRENT_LIST_FILE}")
    endif()
  endforeach()
endfunction()
