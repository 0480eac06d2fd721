# Run by CPack on the staged tree before it is packed (see dist/CMakeLists.txt): a Debian
# package keeps the settings in /etc, where they are a conffile, and the units name the
# package's own paths, /etc among them, rather than those under the packaging prefix.
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
set(usr ${root}${CPACK_PACKAGING_INSTALL_PREFIX})
file(MAKE_DIRECTORY ${root}/etc/vorlen)
file(RENAME ${usr}/etc/vorlen/server.conf ${root}/etc/vorlen/server.conf)
file(RENAME ${usr}/etc/vorlen/master.conf ${root}/etc/vorlen/master.conf)
file(REMOVE_RECURSE ${usr}/etc)
# Points a unit's ExecStart at the packaged program with its settings under /etc, and says
# so in the unit's comment.
function(point_unit unit program config shown)
  file(READ ${usr}/lib/systemd/system/${unit} text)
  string(REGEX REPLACE "ExecStart=[^\n]*"
    "ExecStart=${CPACK_PACKAGING_INSTALL_PREFIX}/bin/${program} --config ${config}"
    text "${text}")
  string(REGEX REPLACE "# Settings: [^ ]*" "# Settings: ${shown}" text "${text}")
  file(WRITE ${usr}/lib/systemd/system/${unit} "${text}")
endfunction()
point_unit(vorlen-server.service vorlen-server /etc/vorlen/server.conf /etc/vorlen/server.conf)
point_unit(vorlen-server@.service vorlen-server /etc/vorlen/%i.conf /etc/vorlen/NAME.conf)
point_unit(vorlen-master.service vorlen-master /etc/vorlen/master.conf /etc/vorlen/master.conf)
