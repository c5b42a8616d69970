# CMake package: find_package(SoundFieldRendering CONFIG REQUIRED) gives Vy::SoundFieldRendering
# and the host-layer targets it links, from an installed prefix or straight from a build tree.
include(CMakePackageConfigHelpers)

set(SFR_CONFIG_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/SoundFieldRendering)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/SoundFieldRenderingConfig.cmake.in
  ${PROJECT_BINARY_DIR}/SoundFieldRenderingConfig.cmake
  INSTALL_DESTINATION ${SFR_CONFIG_INSTALL_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/SoundFieldRenderingConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)

install(EXPORT SoundFieldRenderingTargets NAMESPACE Vy:: DESTINATION ${SFR_CONFIG_INSTALL_DIR})
install(FILES
  ${PROJECT_BINARY_DIR}/SoundFieldRenderingConfig.cmake
  ${PROJECT_BINARY_DIR}/SoundFieldRenderingConfigVersion.cmake
  DESTINATION ${SFR_CONFIG_INSTALL_DIR})

export(EXPORT SoundFieldRenderingTargets NAMESPACE Vy::
  FILE ${PROJECT_BINARY_DIR}/SoundFieldRenderingTargets.cmake)
