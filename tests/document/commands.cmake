# Tests of the editing commands and CommonEditorOperations (included by CMakeLists.txt).
kavenda_add_test(NAME tst_editing_commands
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/editing_fixture.h ${CMAKE_CURRENT_LIST_DIR}/tst_editing_commands.cpp
  LIBS document)
kavenda_add_test(NAME tst_editor_operations
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/editing_fixture.h ${CMAKE_CURRENT_LIST_DIR}/tst_editor_operations.cpp
  LIBS document)
