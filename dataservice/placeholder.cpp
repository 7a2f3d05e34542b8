// Keeps the service library non-empty until its first sources land.
