include(CMakePackageConfigHelpers)

set_target_properties(calver_build_flags PROPERTIES EXPORT_NAME build_flags)
set_target_properties(calver_summary PROPERTIES EXPORT_NAME summary)
install(TARGETS calver_textio calver_numeric calver_build_flags calver_summary
        EXPORT calver_summaryTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/textio ${PROJECT_SOURCE_DIR}/numeric
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/calver
        FILES_MATCHING PATTERN "*.hpp")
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
