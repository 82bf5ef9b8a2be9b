// Says the held page has begun: module scripts run once the document is
// parsed, before its load has finished.
import { nativeMethods } from './bridge.js';

nativeMethods().ProbeReport('loading', '{}');
