include(CMakePackageConfigHelpers)

# The package holds the two libraries and nothing else: a consumer of
# find_package(calver_summary) gets calver::textio and calver::numeric. The
# project's warning and floating-point flags (calver_build_flags) are linked
# only through $<BUILD_INTERFACE:...> and so never reach the package.
install(TARGETS calver_textio calver_numeric
        EXPORT calver_summaryTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The programs are installed for running, not as imported targets, side by
# side: calver_study --plots looks for calver_plot beside itself. calver_study
# and calver_plot exist only where their libraries were found.
foreach(program calver_summary calver_study calver_plot)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
# Public headers only: a detail/ folder holds the libraries' internal headers,
# which no public header includes.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/textio ${PROJECT_SOURCE_DIR}/numeric
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/calver
        FILES_MATCHING PATTERN "*.hpp"
        PATTERN "detail" EXCLUDE)
install(EXPORT calver_summaryTargets
        NAMESPACE calver::
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/calver_summary)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/calver_summaryConfig.cmake.in
        ${CMAKE_CURRENT_BINARY_DIR}/calver_summaryConfig.cmake
        INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/calver_summary)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/calver_summaryConfigVersion.cmake
        COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/calver_summaryConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/calver_summaryConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/calver_summary)
