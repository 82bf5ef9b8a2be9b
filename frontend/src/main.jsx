import { render } from 'preact';
import { PanelStore } from './panelStore.js';
import { SearchPanel } from './SearchPanel.jsx';
import './template.css';

render(<SearchPanel store={new PanelStore()} />, document.getElementById('root'));
