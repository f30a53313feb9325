# Hands the stone of "orvik.tmp" on to the outside programs that take it. A new station has
# none: the installation puts its own commands here.
exit 0
