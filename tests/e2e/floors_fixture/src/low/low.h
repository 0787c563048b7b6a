// The lower folder's face.
#pragma once
