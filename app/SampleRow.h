#pragma once

// The picture row a sample value of the waveform lands on: RowOf's mapping, 80 rows a
// unit and 0 on row 200, truncated rather than rounded.

int SampleRow(float v);
