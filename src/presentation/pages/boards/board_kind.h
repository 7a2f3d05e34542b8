#pragma once

// The two planning boards share one implementation: the vehicle board has the days down its rows and the vehicles
// across, the operator board is its transpose.
enum class BoardKind { vehicle, employee };
