# Installation rules: header, library, tool, pkg-config file and CMake package.
