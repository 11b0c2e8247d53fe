#pragma once
// What the sources of the document share. Only the document's own sources include this header.

#include "host/streams.h"

struct TPimFilePrinterInfo;

namespace PimFileInternal {

extern const char* const SNotPimFile;

// The refusals of a stream that holds no document this reader takes: Message, and the file's name
// when the stream is a file.
[[noreturn]] void RaiseNotDocument(TStream& Stream, const char* Message);

// Reads the name and the key that open every document, from the stream's position. The key is all
// that tells a document: bytes that disagree with it are no document; fewer bytes than it takes,
// where those there agree with it, are a document cut short, told by the stream's read error (which
// names a file).
void ReadDocumentKey(TStream& Stream);

// The whole of a stream from its start, with its size in front.
void WriteWholeStream(TStream& Target, TStream& S);

// A file carries its paper size as raw doubles: one that is not a number, negative or beyond any
// paper raises the read error of a damaged file (From's), before a page size is ever worked out
// from it.
void CheckPaperSize(const TPimFilePrinterInfo& Info, TStream& From);

} // namespace PimFileInternal
