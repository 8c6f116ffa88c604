# Wayland protocols that the program and the tests speak: the client code that wayland-scanner makes of a
# protocol's description, built into a target.
enable_language(C) # the code wayland-scanner writes
find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
pkg_get_variable(WAYLAND_SCANNER wayland-scanner wayland_scanner)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
set(PLASMA_WAYLAND_PROTOCOLS_DIR /usr/share/plasma-wayland-protocols)

# orvanta_wayland_protocol(TARGET XML): the protocol's client header (NAME-client-protocol.h, found by
# its bare name) and code, added to TARGET, which links the Wayland client library.
function(orvanta_wayland_protocol target xml)
    get_filename_component(name ${xml} NAME_WE)
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/wayland-protocols)
    set(header ${folder}/${name}-client-protocol.h)
    set(code ${folder}/${name}-protocol.c)
    add_custom_command(OUTPUT ${header}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
                       COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${header}
                       DEPENDS ${xml} VERBATIM)
    add_custom_command(OUTPUT ${code}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
                       COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${code}
                       DEPENDS ${xml} VERBATIM)
    target_sources(${target} PRIVATE ${header} ${code})
    target_include_directories(${target} PRIVATE ${folder})
    target_link_libraries(${target} PRIVATE PkgConfig::WAYLAND_CLIENT)
endfunction()

# orvanta_wayland_server_protocol(TARGET XML): the protocol's server header (NAME-server-protocol.h), for
# a stand-in compositor in the tests; its interfaces come from the client code that TARGET holds.
function(orvanta_wayland_server_protocol target xml)
    pkg_check_modules(WAYLAND_SERVER REQUIRED IMPORTED_TARGET wayland-server)
    get_filename_component(name ${xml} NAME_WE)
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/wayland-server-protocols)
    set(header ${folder}/${name}-server-protocol.h)
    add_custom_command(OUTPUT ${header}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
                       COMMAND ${WAYLAND_SCANNER} server-header ${xml} ${header}
                       DEPENDS ${xml} VERBATIM)
    target_sources(${target} PRIVATE ${header})
    target_include_directories(${target} PRIVATE ${folder})
    target_link_libraries(${target} PRIVATE PkgConfig::WAYLAND_SERVER)
endfunction()
