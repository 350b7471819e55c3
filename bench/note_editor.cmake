# The note editor's state on a long note: opening it (first paint, end of batching) and undo.
if(TARGET editor)
  kavenda_add_bench(NAME bench_note_editor
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_note_editor.cpp ${CMAKE_CURRENT_LIST_DIR}/bench_support_editor.h
    LIBS editor)
endif()
