# Run by CPack on the staged tree before it is packed: Debian keeps the commands of games
# in /usr/games. The launcher finds the client and the data relative to itself, and games/
# sits beside bin/, so it works there unchanged. The server stays in bin/ for service units.
set(usr ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
file(MAKE_DIRECTORY ${usr}/games)
file(RENAME ${usr}/bin/vorlen ${usr}/games/vorlen)
