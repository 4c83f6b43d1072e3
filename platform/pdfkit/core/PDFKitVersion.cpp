// Placeholder translation unit until the document model lands.
