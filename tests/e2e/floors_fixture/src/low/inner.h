// The lower folder's insides.
#pragma once
