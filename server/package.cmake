# Run by CPack on the staged tree before it is packed (see dist/CMakeLists.txt): a Debian
# package keeps the settings in /etc, where they are a conffile, and the units name the
# package's own paths, /etc among them, rather than those under the packaging prefix.
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
set(usr ${root}${CPACK_PACKAGING_INSTALL_PREFIX})
file(MAKE_DIRECTORY ${root}/etc/vorlen)
file(RENAME ${usr}/etc/vorlen/server.conf ${root}/etc/vorlen/server.conf)
file(RENAME ${usr}/etc/vorlen/master.conf ${root}/etc/vorlen/master.conf)
file(REMOVE_RECURSE ${usr}/etc)
set(unit ${usr}/lib/systemd/system/vorlen-server.service)
file(READ ${unit} text)
string(REGEX REPLACE "ExecStart=[^\n]*"
  "ExecStart=${CPACK_PACKAGING_INSTALL_PREFIX}/bin/vorlen-server --config /etc/vorlen/server.conf"
  text "${text}")
string(REGEX REPLACE "# Settings: [^ ]*" "# Settings: /etc/vorlen/server.conf" text "${text}")
file(WRITE ${unit} "${text}")
set(unit ${usr}/lib/systemd/system/vorlen-server@.service)
file(READ ${unit} text)
string(REGEX REPLACE "ExecStart=[^\n]*"
  "ExecStart=${CPACK_PACKAGING_INSTALL_PREFIX}/bin/vorlen-server --config /etc/vorlen/%i.conf"
  text "${text}")
string(REGEX REPLACE "# Settings: [^ ]*" "# Settings: /etc/vorlen/NAME.conf" text "${text}")
file(WRITE ${unit} "${text}")

# The server list's unit, the same way.
set(unit ${usr}/lib/systemd/system/vorlen-master.service)
file(READ ${unit} text)
string(REGEX REPLACE "ExecStart=[^\n]*"
  "ExecStart=${CPACK_PACKAGING_INSTALL_PREFIX}/bin/vorlen-master --config /etc/vorlen/master.conf"
  text "${text}")
string(REGEX REPLACE "# Settings: [^ ]*" "# Settings: /etc/vorlen/master.conf" text "${text}")
file(WRITE ${unit} "${text}")
