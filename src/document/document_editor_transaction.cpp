#include "document/document_editor_transaction.h"
