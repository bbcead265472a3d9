# wayland-scanner's client header and glue code for each protocol file, in the
# calling folder's build tree; the caller has found WAYLAND_SCANNER.
#   pelto_wayland_scan(HEADERS_VAR CODE_VAR protocol.xml...)
function(pelto_wayland_scan headers_var code_var)
  set(headers)
  set(code)
  foreach(xml ${ARGN})
    get_filename_component(base ${xml} NAME_WE)
    set(h ${CMAKE_CURRENT_BINARY_DIR}/${base}-client-protocol.h)
    set(c ${CMAKE_CURRENT_BINARY_DIR}/${base}-protocol.c)
    add_custom_command(OUTPUT ${h} ${c}
      COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${h}
      COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${c}
      DEPENDS ${xml} VERBATIM)
    list(APPEND headers ${h})
    list(APPEND code ${c})
  endforeach()
  set(${headers_var} ${headers} PARENT_SCOPE)
  set(${code_var} ${code} PARENT_SCOPE)
endfunction()
