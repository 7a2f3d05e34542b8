# What `cmake --install` puts where, in the layout Debian expects (GNUInstallDirs): the two programs, their private
# libraries, the service's demo rows, the desktop entry, the icon, the AppStream data, the man pages and the
# service's systemd unit. Two components: `app` (the flottaxis package) and `dataservice` (flottaxis-dataservice).
include(GNUInstallDirs)

set(FLOTTAXIS_APP_ID org.example.flottaxis)

# The project's libraries are the programs' own, not for other programs to link: they go into a folder of their
# own under the library folder, found through a run path relative to the program, so that an installed copy
# starts from its prefix wherever that is, with no environment and no path of the build tree.
set(FLOTTAXIS_INSTALL_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/flottaxis)
file(RELATIVE_PATH FLOTTAXIS_BIN_TO_LIBS ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBDIR}/flottaxis)
set_target_properties(flottaxis flottaxis-dataservice PROPERTIES INSTALL_RPATH "$ORIGIN/${FLOTTAXIS_BIN_TO_LIBS}")
set_target_properties(flottaxis_core flottaxis_ui flottaxis_dataservice PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS flottaxis RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT app)
install(TARGETS flottaxis-dataservice RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT dataservice)
if(FLOTTAXIS_SHARED_LIBRARIES)
    install(TARGETS flottaxis_core flottaxis_ui LIBRARY DESTINATION ${FLOTTAXIS_INSTALL_PRIVATE_LIBDIR}
            NAMELINK_SKIP COMPONENT app)
    install(TARGETS flottaxis_dataservice LIBRARY DESTINATION ${FLOTTAXIS_INSTALL_PRIVATE_LIBDIR}
            NAMELINK_SKIP COMPONENT dataservice)
endif()

# The app: its menu entry, its icon in every size of the hicolor theme (the scalable one drawn after the PNG
# artwork, the PNGs rendered from it: packaging/icons/render.sh), its AppStream data, its man page and an example of
# the system-wide installation.ini (an example only: the live file holds the service's keys).
install(FILES packaging/${FLOTTAXIS_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT app)
install(DIRECTORY packaging/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT app)
install(FILES packaging/${FLOTTAXIS_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT app)
install(FILES packaging/flottaxis.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT app)
install(FILES packaging/installation.ini.example DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/flottaxis/examples
        RENAME installation.ini COMPONENT app)

# The service: the schema and its views are compiled in; the demo rows are a data file that --seed names.
install(FILES dataservice/demo/demo_seed.json DESTINATION ${CMAKE_INSTALL_DATADIR}/flottaxis-dataservice
        COMPONENT dataservice)
install(FILES packaging/flottaxis-dataservice.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT dataservice)
# Relative to the prefix by default (systemd reads /usr/lib/systemd/system); Debian 12 packages give
# /lib/systemd/system.
set(FLOTTAXIS_SYSTEMD_UNITDIR lib/systemd/system CACHE STRING "Folder of the data service's systemd unit")
configure_file(packaging/flottaxis-dataservice.service.in
               ${CMAKE_CURRENT_BINARY_DIR}/packaging/flottaxis-dataservice.service @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/flottaxis-dataservice.service
        DESTINATION ${FLOTTAXIS_SYSTEMD_UNITDIR} COMPONENT dataservice)
