# The note editor's state on a long note: opening it (first paint, end of batching) and undo.
if(TARGET editor)
  kavenda_add_bench(NAME bench_note_editor
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_note_editor.cpp ${CMAKE_CURRENT_LIST_DIR}/bench_support_editor.h
    LIBS editor)
endif()
# The autosave: keystroke to saved file, its steps, and a burst of keystrokes.
if(TARGET editor)
  kavenda_add_bench(NAME bench_note_autosave
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_note_autosave.cpp ${CMAKE_CURRENT_LIST_DIR}/bench_support_editor.h
    LIBS editor)
endif()
# The outline of a 10,000-block note rebuilt from the document.
if(TARGET editor)
  kavenda_add_bench(NAME bench_outline SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_outline.cpp LIBS editor)
endif()
# Typing in a cell of a 1,000 x 6 table on the note page.
if(TARGET editor)
  kavenda_add_bench(NAME bench_table_typing
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_table_typing.cpp ${CMAKE_CURRENT_LIST_DIR}/bench_support_editor.h
    LIBS editor)
endif()
# Adding a tag to a 4 MB note and inserting a 512 MB file: the UI thread's part.
if(TARGET editor)
  kavenda_add_bench(NAME bench_note_page_writes
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_note_page_writes.cpp ${CMAKE_CURRENT_LIST_DIR}/bench_support_editor.h
    LIBS editor)
endif()
