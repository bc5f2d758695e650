/*
 * Copies the system's exception record and context into a CSEHException and throws it, leaving
 * either one zeroed when its pointer is null.
 */
#include "app/online/SEHException.h"

void SeTranslator(unsigned int code, EXCEPTION_POINTERS* pointers) {
    EXCEPTION_RECORD record{};
    CONTEXT context{};
    if (pointers && pointers->ExceptionRecord) record = *pointers->ExceptionRecord;
    if (pointers && pointers->ContextRecord) context = *pointers->ContextRecord;
    throw CSEHException(code, record, context);
}
