#pragma once
// Chief header of the sound engine: everything the processor needs of the engine and its effect units.
// The engine is plain C++ and knows nothing of the plug-in framework.
