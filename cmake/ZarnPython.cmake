# The Python the module and its binding layer are built for: Debian's interpreter unless the caller
# names one (setup.py passes the one running pip). Included by each folder that builds against
# Python, since what find_package defines is seen only in the folder that calls it.
if(NOT Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3)
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter Development.Module)
